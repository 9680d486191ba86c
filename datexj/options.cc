#include "datexj/options.h"

#include <charconv>

#include <fmt/format.h>

namespace datexj {
namespace {

Status usage(std::string message) {
  return Status::error(ErrorCode::Usage, message + " (Hilfe: datexj --help)");
}

Result<int> wholeNumber(std::string_view option, const std::string& text, int lowest, int highest) {
  int number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < lowest || number > highest) {
    return usage(fmt::format("{} erwartet eine ganze Zahl von {} bis {}, nicht \"{}\".", option, lowest, highest, text));
  }
  return number;
}

}  // namespace

Result<Options> parseOptions(std::span<const std::string_view> arguments) {
  Options options;
  std::size_t i = 0;
  bool commandGiven = false;
  auto setCommand = [&](Options::Command command) -> Status {
    if (commandGiven) return usage("Bitte nur eine Betriebsart angeben: --stdio, --listen, ledger oder account.");
    commandGiven = true;
    options.command = command;
    return {};
  };
  auto setFormat = [&](Options::LedgerFormat format) -> Status {
    if (options.format != Options::LedgerFormat::Table) return usage("--csv und --json schließen einander aus.");
    options.format = format;
    return {};
  };

  if (!arguments.empty() && arguments[0] == "ledger") {
    if (auto s = setCommand(Options::Command::Ledger); !s.ok()) return s;
    i = 1;
  } else if (!arguments.empty() && arguments[0] == "account") {
    if (arguments.size() < 2) return usage("\"account\" braucht \"add\", \"list\" oder \"unlock\".");
    if (arguments[1] == "list") {
      if (auto s = setCommand(Options::Command::AccountList); !s.ok()) return s;
      i = 2;
    } else if (arguments[1] == "add") {
      if (arguments.size() < 3 || arguments[2].starts_with("-")) return usage("\"account add\" braucht eine Kontonummer.");
      if (auto s = setCommand(Options::Command::AccountAdd); !s.ok()) return s;
      options.accountNumber = std::string(arguments[2]);
      i = 3;
    } else if (arguments[1] == "unlock") {
      if (arguments.size() < 3 || arguments[2].starts_with("-")) return usage("\"account unlock\" braucht eine Kontonummer.");
      if (auto s = setCommand(Options::Command::AccountUnlock); !s.ok()) return s;
      options.accountNumber = std::string(arguments[2]);
      i = 3;
    } else {
      return usage(fmt::format("Unbekannter Befehl \"account {}\".", arguments[1]));
    }
  }

  for (; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::string_view inlineValue;
    bool hasInlineValue = false;
    if (const auto eq = argument.find('='); argument.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = argument.substr(eq + 1);
      argument = argument.substr(0, eq);
      hasInlineValue = true;
    }
    auto value = [&]() -> Result<std::string> {
      if (hasInlineValue) return std::string(inlineValue);
      if (i + 1 >= arguments.size()) return usage(fmt::format("{} braucht einen Wert.", argument));
      return std::string(arguments[++i]);
    };
    auto takesNoValue = [&]() -> Status {
      if (hasInlineValue) return usage(fmt::format("{} hat keinen Wert.", argument));
      return {};
    };
    Status status;
    if (argument == "--help" || argument == "-h") {
      options.command = Options::Command::Help;
      return options;
    } else if (argument == "--version") {
      options.command = Options::Command::Version;
      return options;
    } else if (argument == "--stdio") {
      status = takesNoValue();
      if (status.ok()) status = setCommand(Options::Command::Stdio);
    } else if (argument == "--listen") {
      auto v = value();
      if (!v.ok()) return v.status();
      options.listenAddress = v.value();
      status = setCommand(Options::Command::Listen);
    } else if (argument == "--ledger") {
      auto v = value();
      if (!v.ok()) return v.status();
      if (v.value().empty()) return usage("--ledger braucht einen Pfad.");
      options.ledgerPath = v.value();
    } else if (argument == "--accounts") {
      auto v = value();
      if (!v.ok()) return v.status();
      if (v.value().empty()) return usage("--accounts braucht einen Pfad.");
      options.accountsPath = v.value();
    } else if (argument == "--baud") {
      auto v = value();
      if (!v.ok()) return v.status();
      auto baud = wholeNumber(argument, v.value(), 0, 10'000'000);
      if (!baud.ok()) return baud.status();
      options.baud = baud.value();
    } else if (argument == "--max-per-address") {
      auto v = value();
      if (!v.ok()) return v.status();
      auto count = wholeNumber(argument, v.value(), 1, 100'000);
      if (!count.ok()) return count.status();
      options.maxPerAddress = count.value();
    } else if (argument == "--idle") {
      auto v = value();
      if (!v.ok()) return v.status();
      auto seconds = wholeNumber(argument, v.value(), 0, 86'400);
      if (!seconds.ok()) return seconds.status();
      options.idleSeconds = seconds.value();
    } else if (argument == "--csv") {
      status = takesNoValue();
      if (status.ok()) status = setFormat(Options::LedgerFormat::Csv);
    } else if (argument == "--json") {
      status = takesNoValue();
      if (status.ok()) status = setFormat(Options::LedgerFormat::Json);
    } else if (argument == "--holder") {
      auto v = value();
      if (!v.ok()) return v.status();
      options.holder = v.value();
    } else {
      return usage(fmt::format("Unbekannte Angabe \"{}\".", arguments[i]));
    }
    if (!status.ok()) return status;
  }

  if (!commandGiven) return usage("Bitte eine Betriebsart angeben: --stdio, --listen, ledger oder account.");
  const bool serving = options.command == Options::Command::Stdio || options.command == Options::Command::Listen;
  if (options.format != Options::LedgerFormat::Table && options.command != Options::Command::Ledger) {
    return usage("--csv und --json gelten nur für \"datexj ledger\".");
  }
  if (!options.holder.empty() && options.command != Options::Command::AccountAdd) {
    return usage("--holder gilt nur für \"datexj account add\".");
  }
  if (options.baud != 0 && !serving) return usage("--baud gilt nur für --stdio und --listen.");
  if ((options.maxPerAddress || options.idleSeconds) && options.command != Options::Command::Listen) {
    return usage("--max-per-address und --idle gelten nur für --listen: --stdio bedient einen einzigen Anrufer.");
  }
  return options;
}

std::string helpText() {
  return R"(datexj – der Datex-J-Dienst: Bildschirmtext-Seiten, der Überweisungsdialog
der Commerzbank unter *38900# und das Hauptbuch der Buchungen.

Aufruf:
  datexj --stdio [--ledger PFAD] [--accounts PFAD] [--baud N]
        Eine Sitzung auf Standardein- und -ausgabe (die Leitung des Decoders).
  datexj --listen [HOST:]PORT [--ledger PFAD] [--accounts PFAD] [--baud N]
                [--max-per-address N] [--idle SEKUNDEN]
        Viele Sitzungen über TCP. Ohne HOST: 127.0.0.1. PORT 0 wählt einen
        freien Port; die Adresse steht in der ersten Ausgabezeile.
  datexj ledger [--csv | --json] [--ledger PFAD]
        Die gebuchten Überweisungen: als Tabelle, als CSV (RFC 4180) oder
        als JSON, immer UTF-8.
  datexj account list [--accounts PFAD]
        Die Konten der Kontendatei (ohne PIN und TANs).
  datexj account add KONTONUMMER [--holder NAME] [--accounts PFAD]
        Legt ein Konto an. PIN und TANs kommen von der Standardeingabe: am
        Terminal ohne Echo abgefragt, sonst die erste Zeile als PIN und die
        übrigen Wörter als TANs (je 5 Ziffern, mindestens eine). Eine
        Kontonummer, die mit einer anderen beginnt oder mit der eine andere
        beginnt, wird abgelehnt: die Anmeldung erkennt ein Konto, sobald es
        getippt ist. Jede TAN gilt für eine Buchung.
  datexj account unlock KONTONUMMER [--ledger PFAD]
        Hebt die Sperre eines Kontos auf. Nach 3 falschen PINs oder TANs in
        Folge sperrt der Dienst ein Konto (das Testkonto 9999999 nie); die
        Sperren stehen im Hauptbuch.
  datexj --help
        Diese Hilfe.
  datexj --version
        Die Versionsangabe.

Dateien:
  Hauptbuch   --ledger PFAD, sonst $XDG_DATA_HOME/kvtdemo/ledger.sqlite
              (ohne XDG_DATA_HOME: ~/.local/share/kvtdemo/ledger.sqlite).
  Konten      --accounts PFAD, sonst die eigene Kopie
              $XDG_DATA_HOME/kvtdemo/datexj-accounts.txt, wenn es sie gibt,
              sonst die mitgelieferte Datei
              <Programmverzeichnis>/../share/kvtdemo/datexj-accounts.txt.
              "account add" ohne --accounts legt die eigene Kopie aus der
              mitgelieferten an und schreibt dorthin; von da an gilt sie.
              PIN und TANs stehen darin nur als gesalzene Hashes.
  Der Dienst liest die Kontendatei beim Start; neue Konten gelten für
  danach gestartete Dienste.

Schutz vor Raten:
  Jede falsche PIN oder TAN und jede unbekannte Kontonummer wird erst nach
  einer Sekunde beantwortet; nach 5 solchen Fehleingaben endet die
  Verbindung. Gescheiterte Anmeldungen, Sperren und Entsperrungen stehen
  mit der Adresse des Anrufers auf der Standardfehlerausgabe, nie die PIN.

Weitere Angaben:
  --max-per-address N
              Höchstens N Sitzungen je Anruferadresse (Vorgabe 16); wer
              darüber hinaus anruft, bekommt die Seite "ausgelastet".
  --idle SEKUNDEN
              Legt auf, wenn ein Anrufer so lange nichts sendet (Vorgabe 600,
              also 10 Minuten; 0: nie).
  --baud N    Gibt die Seiten so schnell aus wie ein Modem mit N bit/s
              (10 Bit je Byte). 0, die Vorgabe, heißt ungebremst.

SIGINT, SIGTERM und SIGHUP beenden den Dienst geordnet: laufende Sitzungen werden
geschlossen, das Hauptbuch bleibt vollständig.

Rückgabewerte:
  0  erfolgreich             4  Konto abgelehnt
  1  interner Fehler         5  Hauptbuch nicht nutzbar
  2  falscher Aufruf         6  Netzfehler
  3  Kontendatei fehlerhaft  7  Ein-/Ausgabefehler
)";
}

int exitCode(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok: return 0;
    case ErrorCode::Internal: return 1;
    case ErrorCode::Usage: return 2;
    case ErrorCode::AccountsFile: return 3;
    case ErrorCode::AccountRule: return 4;
    case ErrorCode::Ledger: return 5;
    case ErrorCode::Network: return 6;
    case ErrorCode::Io: return 7;
  }
  return 1;
}

}  // namespace datexj
