#include "reader/program.hpp"

#include <string>

#include "reader/letter.hpp"

namespace letter {

Ending RunProgram(Console& console, Drive& drive) {
  // A read that waits on drive A gives way to a signal as a key wait does.
  drive.WhenInterrupted([&console] { console.WhileDriveWaits(); });
  Letter letter(console, drive);
  Ending ending = RunProgram(console, letter);
  drive.WhenInterrupted({});
  return ending;
}

Ending RunProgram(Console& console, Letter& letter) {
  try {
    letter.Run();
    return {};
  } catch (const RunError& error) {
    console.WriteReport(error.Report() + "\r\n");
    return {error.code(), 0, error};
  } catch (const BreakStop&) {
    return {kBreakExitCode, 0, std::nullopt};
  } catch (const SignalStop& stop) {
    return {128 + stop.signal(), stop.signal(), std::nullopt};
  }
}

}  // namespace letter
