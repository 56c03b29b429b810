/*
 * Plays the program to its end on a fresh console and letter. The result is gathered after
 * RunProgram returns but before both are destroyed, since it reads their final state.
 */
#include "support/run_letter.hpp"

namespace letter::testing {

LetterRun RunLetter(ScriptedKeyboard& keys, RecordingDisplay& display, Drive& drive) {
  Console console(keys, display);
  Letter letter(console, drive);
  const Ending ending = RunProgram(console, letter);
  return {ending,         console.screen(),  display.last_wait(),     display.waits(),
          !keys.Exhausted(), letter.globals(), letter.DataFileIsOpen()};
}

LetterRun RunLetter(std::string_view typed, Drive& drive) {
  ScriptedKeyboard keys(typed);
  RecordingDisplay display;
  return RunLetter(keys, display, drive);
}

}  // namespace letter::testing
