#include "settings/message_text.h"

#include <cerrno>
#include <cstring>

#include "cp850/cp850.h"
#include "cp850/literal.h"

namespace settings {

using namespace cp850::literals;

std::string displayText(std::string_view utf8) { return cp850::fromUtf8Lossy(utf8); }

std::string displayPath(const std::filesystem::path& path) { return displayText(path.native()); }

std::string errnoText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "keine Berechtigung"_cp850;
    case ENOENT: return "nicht vorhanden"_cp850;
    case ENOTDIR: return "ein Teil des Pfades ist kein Verzeichnis"_cp850;
    case EISDIR: return "ist ein Verzeichnis"_cp850;
    case EROFS: return "Dateisystem ist schreibgeschützt"_cp850;
    case ENOSPC: return "kein Platz mehr auf dem Datenträger"_cp850;
    case EDQUOT: return "Speicherkontingent erschöpft"_cp850;
    case EIO: return "Ein-/Ausgabefehler"_cp850;
    case ENAMETOOLONG: return "Pfad zu lang"_cp850;
    case ELOOP: return "zu viele symbolische Verweise"_cp850;
    case EEXIST: return "ist bereits vorhanden"_cp850;
    default: return displayText(std::strerror(error));
  }
}

}  // namespace settings
