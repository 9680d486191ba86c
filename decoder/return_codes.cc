#include "decoder/return_codes.h"

#include "cp850/literal.h"

namespace decoder {

using namespace cp850::literals;

const char* returnCodeText(KvtCode code) {
  switch (static_cast<ReturnCode>(code)) {
    case ReturnCode::Ok: return "Kein Fehler."_cp850;
    case ReturnCode::NotInitialized:
      return "Die Decoder-Bibliothek ist nicht initialisiert: zuerst KvtInitializeDLL aufrufen."_cp850;
    case ReturnCode::NotOpened: return "Der Decoder ist nicht geöffnet: zuerst KvtOpen aufrufen."_cp850;
    case ReturnCode::AlreadyOpen: return "Der Decoder ist bereits geöffnet."_cp850;
    case ReturnCode::DecoderNotFound:
      return "Das Decoder-Programm wurde nicht gefunden. Bitte Pfad und Laufwerkszuordnung (kvtsettings) prüfen."_cp850;
    case ReturnCode::DecoderStart: return "Das Decoder-Programm konnte nicht gestartet werden oder antwortet nicht."_cp850;
    case ReturnCode::NoDialEntry: return "Dieser Wähleintrag existiert nicht. Bitte Wähleinträge (kvtsettings) prüfen."_cp850;
    case ReturnCode::LineRefused: return "Der Dienst ist nicht erreichbar oder hat die Verbindung abgelehnt."_cp850;
    case ReturnCode::NotConnected: return "Es besteht keine Verbindung zum Dienst."_cp850;
    case ReturnCode::AlreadyConnected: return "Die Verbindung zum Dienst besteht bereits."_cp850;
    case ReturnCode::LineLost: return "Die Verbindung zum Dienst wurde unterbrochen."_cp850;
    case ReturnCode::Timeout: return "Zeitüberschreitung: die Seite ist nicht rechtzeitig angekommen."_cp850;
    case ReturnCode::BadArgument: return "Ungültiger Parameter beim Aufruf der Decoder-Bibliothek."_cp850;
    case ReturnCode::CannotType: return "Dieses Zeichen kann nicht als Taste gesendet werden."_cp850;
    case ReturnCode::NoPage: return "Es ist noch keine Seite angekommen."_cp850;
    case ReturnCode::DecoderLost: return "Das Decoder-Programm wurde unerwartet beendet."_cp850;
    case ReturnCode::Interrupted: return "Das Warten wurde abgebrochen, weil die Verbindung beendet wurde."_cp850;
    case ReturnCode::Settings: return "Die Einstellungen konnten nicht gelesen werden."_cp850;
    case ReturnCode::Internal: return "Interner Fehler der Decoder-Bibliothek."_cp850;
    case ReturnCode::PictureNotSaved: return "Das Bild der Seite konnte nicht gespeichert werden."_cp850;
    case ReturnCode::TextNotFound: return "Text nicht gefunden"_cp850;
  }
  return "Unbekannter Fehlercode der Decoder-Bibliothek."_cp850;
}

}  // namespace decoder
