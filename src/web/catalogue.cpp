// The letter's data files by the list each is chosen from, for the page's
// account of which of them the reader's own files hold.
#include <emscripten/emscripten.h>

#include <string>

#include "reader/catalogue.hpp"

extern "C" {

// One line per data file, "list<TAB>name", in menu order; the name without
// its drive, as the page matches the reader's files by name alone.
EMSCRIPTEN_KEEPALIVE const char* letter_catalogue() {
  static const std::string catalogue = [] {
    std::string out;
    for (const letter::CatalogueItem& item : letter::AllItems()) {
      out.append(item.menu).append("\t").append(item.file_name).append("\n");
    }
    return out;
  }();
  return catalogue.c_str();
}

}  // extern "C"
