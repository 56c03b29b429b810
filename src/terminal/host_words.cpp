/*
 * Picks a sentence by the error's code and fills in the error's subject and the drive's location.
 * Codes without a sentence of their own fall to a numbered default, so no error goes unreported.
 */
#include "terminal/host_words.hpp"

namespace letter {

std::string InHostTerms(const RunError& error, const Drive& drive) {
  const std::string& name = error.subject();
  const std::string where = drive.Where();
  switch (error.code()) {
    case kFileNotFound:
      return "letter: " + name + " is not in " + where;
    case kPathNotFound:
      return "letter: " + name + " is not a plain file name in the root of drive A (" + where + ")";
    case kAccessDenied:
      return "letter: " + name + " in " + where + " cannot be read: permission denied, or it is not a plain file";
    case kDriveNotReady:
      return "letter: drive A is not ready: " + where + " cannot be reached, so " + name + " could not be opened";
    case kUnknownMedia:
      return "letter: drive A (" + where + ") does not hold a disk the letter can read, so " + name +
             " could not be opened";
    case kGeneralFailure:
      return "letter: reading " + name + " in " + where + " failed: the drive reported an error";
    case kFileNotOpen:
      return "letter: a data file was closed that was not open";
    // Here the subject is the rejected text, not a file name, so the drive goes unmentioned.
    case kNotANumber:
      return "letter: \"" + name + "\" is not a whole number; a menu takes a number such as 3, then Enter";
    default:
      // An empty subject drops the " with " part, so the line reads "DOS error N on drive A (...)"
      // without a gap.
      return "letter: DOS error " + std::to_string(error.code()) + (name.empty() ? "" : " with " + name) +
             " on drive A (" + where + ")";
  }
}

}  // namespace letter
