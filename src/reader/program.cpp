#include "reader/program.hpp"

#include <string>

#include "reader/letter.hpp"

namespace letter {

Ending RunProgram(Console& console, Drive& drive) {
  Letter letter(console, drive);
  return RunProgram(console, letter);
}

Ending RunProgram(Console& console, Letter& letter) {
  try {
    letter.Run();
    return {};
  } catch (const RunError& error) {
    // Straight into the screen: a Ctrl-Break pending now must not take the
    // report's place.
    for (char c : error.Report() + "\r\n") console.screen().Put(static_cast<uint8_t>(c));
    return {error.code(), 0, error};
  } catch (const BreakStop&) {
    return {kBreakExitCode, 0, std::nullopt};
  } catch (const SignalStop& stop) {
    return {128 + stop.signal(), stop.signal(), std::nullopt};
  }
}

}  // namespace letter
