#include "app/Main.h"

#include "app/Messages.h"
#include "app/StripExtension.h"
#include "core/FailRun.h"
#include "image/LoadBitmapGrid.h"
#include "page/WritePuzzlePage.h"
#include "platform/Platform.h"
#include "puzzle/BuildClues.h"
#include "puzzle/ThresholdCells.h"
#include "settings/PageSettings.h"

int Main() {
  const std::u16string argumentText = GetArgumentText();

  // Both tests are always made, the existence test first; an empty argument
  // fails whatever the search says about an empty pattern.
  const bool fileFound = SearchFileExists(argumentText);
  if (!fileFound || argumentText.empty()) {
    ShowMessage(NoFileMessage);
    return RunNoFile;
  }

  const std::u16string pagePath = StripExtension(argumentText) + u".html";
  // A picture named like its page (self.html, or a link there to the
  // picture) would be replaced by its own page.
  if (IsSameFile(pagePath, argumentText)) FailRun(PageIsPictureReport, pagePath);

  PixelGrid pixels;
  if (!LoadBitmapGrid(argumentText, pixels)) {
    ShowMessage(UnreadablePictureMessage);
    return RunUnreadable;
  }

  CellGrid cells;
  ThresholdCells(pixels, cells);
  LoadSettings();
  ClueList rowClues;
  ClueList columnClues;
  BuildClues(cells, rowClues, columnClues);
  WritePuzzlePage(pagePath, cells, rowClues, columnClues);
  return RunSucceeded;
}
