#pragma once
// Writing a file so that an earlier file of its name is replaced only once
// the new one is complete (POSIX).

#include <string>
#include <string_view>

// Writes `bytes` to `path` through a new file beside it, under a hidden
// name, that takes the path's place only when complete: an earlier file at
// `path` stays as it was until then, and a failure leaves nothing behind.
// Returns 0, or the error number of the step that failed.
int WriteFileBeside(const std::string& path, std::string_view bytes);
