#pragma once
// The texts of the standard error reports that both sides of the platform
// give, so that a failure reads the same on Linux and on Windows.

inline constexpr char16_t CannotFindProgramReport[] =
    u"プログラムの場所がわかりません (cannot find the program's directory)";
inline constexpr char16_t CannotCreatePageReport[] = u"ページファイルを作れません (cannot create the page file)";
inline constexpr char16_t CannotWritePageReport[] = u"ページファイルに書き込めません (cannot write the page file)";
// A symbolic link at the path, in a folder that others may write to and
// whose sticky bit keeps their files apart (such as /tmp), made by another
// user: the kernel itself refuses to follow such a link for this user.
inline constexpr char16_t UntrustedLinkReport[] =
    u"他のユーザーが共有フォルダーに置いたリンクはたどりません (will not follow a link that another user put in a "
    u"shared folder)";
