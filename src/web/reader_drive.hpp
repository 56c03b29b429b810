// Drive A of the reader's own files, read where the browser keeps them: the
// page holds the File objects the reader gave it, and each read here takes
// the next bytes from the file's stream (an image: the bytes at an offset),
// so that no file is ever copied whole into the module.
#pragma once

#include <memory>
#include <string>

#include "console/drive.hpp"

namespace letter {

// The files the reader picked, dropped or chose as a folder, found by name
// without regard to case, as on a DOS diskette.
std::unique_ptr<Drive> OpenReaderFiles();

// The one file the reader gave, read as a diskette image by the letter's own
// FAT reader.
std::unique_ptr<Drive> OpenReaderImage(std::string name);

}  // namespace letter
