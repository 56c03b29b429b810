// The letter itself: its state, its screens and the main loop that joins them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.hpp"
#include "console/data_file.hpp"
#include "reader/menu.hpp"

namespace letter {

// The exit number of a category that is left after the one number of each
// visit, whatever it is.
inline constexpr std::optional<int16_t> kAfterOneNumber = std::nullopt;

// The state every screen of the letter shares, under the names the screens
// use for it. One value serves every menu of its kind, so whatever one section
// leaves behind is still there when the next begins.
struct Globals {
  int16_t MainChoice = 0;
  int16_t MenuChoice = 0;
  int16_t ItemChoice = 0;
  int16_t PauseLine = 0;
  int16_t FooterLines = 0;
  uint8_t Ch = 0;
};

// One run of the letter. A new object starts from the start values, so a test
// can run the whole program as often as it likes.
class Letter {
 public:
  Letter(Console& console, Drive& drive) : console_(console), data_file_(drive) {}

  // Start to end: the introduction, then the main menu until 99. Every other
  // end is thrown (see console/stops.hpp).
  void Run();

  Globals& globals() { return globals_; }
  bool DataFileIsOpen() const { return data_file_.IsOpen(); }
  void OpenDataFile(std::string_view name, Place at = Place::Here()) { data_file_.Open(name, at); }
  void CloseDataFile(Place at = Place::Here()) { data_file_.Close(at); }

  void ShowIntroduction();

  // The open data file to the screen: whole, or in pages of 23 lines with a
  // wait after each.
  void ShowPlain();
  void ShowPaged();
  // The blinking footer that waits for Enter and clears the screen.
  void PressEnter();

  // What follows the choice of a row that names a file: the cleared screen,
  // the file through the row's viewer, then what the row says comes after.
  void ShowChosen(const MenuRow& row);

 private:
  int CopyLines(size_t limit);

  // A category's menu, pass after pass, until its exit number is typed there.
  void RunCategory(const Category& category);
  // One pass: the menu, its answer, then the list, the item and what follows
  // as the chosen row (or the menu's `otherwise`) says.
  void RunMenu(const MenuTable& menu);
  void ShowItem(const MenuRow& row);
  void Finish(Afterwards afterwards);

  Console& console_;
  Globals globals_;
  DosTextFile data_file_;  // the one data file, DataFile
};

}  // namespace letter
