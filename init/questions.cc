#include "init/questions.h"

#include "gamedb/text.h"

namespace starlane {
namespace {

std::string Ask(Console& console, const std::string& prompt, bool secret = false) {
  auto answer = console.Ask(prompt, secret);
  if (!answer) throw AnswersEnded(TrimRight(prompt));
  return *answer;
}

// A whole number within low .. high, asked again with `refusal` otherwise.
int AskWholeNumber(Console& console, const std::string& prompt, int low, int high, const std::string& refusal) {
  while (true) {
    auto value = WholeNumberAnswer(Ask(console, prompt));
    if (value && *value >= low && *value <= high) return *value;
    console.Line(refusal);
  }
}

// Text answers go into SL2.DAT, whose items end at a comma and may be quoted:
// a comma or a quote would shift every later item, so it is refused.
std::string AskSettingText(Console& console, const std::string& prompt) {
  while (true) {
    std::string answer = Ask(console, prompt);
    if (answer.find_first_of(",\"") == std::string::npos) return answer;
    console.Line("Commas and quotes can't be used here.");
  }
}

}  // namespace

bool IsYes(const std::string& answer) { return answer == "Y" || answer == "y"; }
bool IsNo(const std::string& answer) { return answer == "N" || answer == "n"; }

std::optional<int> WholeNumberAnswer(const std::string& answer) {
  const auto v = ParseWholeNumber(answer);
  if (!v || !FitsInt32(*v)) return std::nullopt;
  return static_cast<int>(*v);
}

bool AskToContinue(Console& console) { return IsYes(Ask(console, "Continue with Rand-Initialization (Y/N)? ")); }

std::string AskEditorPassword(Console& console) {
  console.Line("Enter the editor password. You are limited to 41 chars,");
  console.Line("and UPPER case is different than lower case.");
  while (true) {
    std::string password = Ask(console, "Password? ", true);
    if (password.empty()) {
      console.Line("You must have an editor password!");
    } else if (password.size() > static_cast<std::size_t>(kMaxPasswordLength)) {
      console.Line("You are limited to 41 characters.");
    } else {
      return password;
    }
  }
}

int AskPlayerCount(Console& console) {
  console.Line("[Each player takes up 143 bytes of disk space]");
  while (true) {
    // The answer is read as a number: anything that does not start with one counts as 0.
    double value = LeadingNumber(Ask(console, "Enter the maximum amount of players allowed to the game? "));
    if (value < 1) {
      console.Line("You at least have to have one player!");
    } else if (value > kMaxPlayers) {
      console.Line("You are limited to " + std::to_string(kMaxPlayers) + " players.");
    } else {
      return static_cast<int>(value);
    }
  }
}

GameConfig AskConfiguration(Console& console) {
  GameConfig c;
  // An empty answer keeps the default name: an empty item 1 would leave the
  // game no top-ten file to write.
  c.topTenFile = AskSettingText(console, "Please input filespec for Starlane Top Ten Rankings: ");
  if (TrimRight(TrimLeft(c.topTenFile)).empty()) c.topTenFile = GameConfig{}.topTenFile;
  c.idleTime = AskSettingText(console, "Please input maximum amount of idle user time (in minutes): ");
  c.aliases = IsYes(Ask(console, "Are you going to use Aliases (Y/N)? ")) ? 1 : 0;
  console.Line("What is the max. time in MINUTES a user can be in SL2?");
  console.Line("(Used only when running withOUT an RBBS monitor program)");
  c.maxMinutes = AskWholeNumber(console, "? ", 1, 1440, "Please enter a number of minutes from 1 to 1440.");
  console.Line("Enter BBS type you are using.  Examples:");
  console.Line("0-RBBS, 1-PCB, 2-OPUS, 3-WildCat, 4-QBBS, 5-GTP, 6-FoRem, 7-Phoenix");
  console.Line("8-DOOR32.SYS, 9-DOOR.SYS");
  c.bbsType = AskWholeNumber(console, "BBS Type? ", 0, 9, "Please enter a BBS type from 0 to 9.");
  console.Line("Enter name of file to input BBS info from.  Examples:");
  console.Line("RBBS    = MESSAGES         Phoenix  = SL2PHNX.DAT");
  console.Line("PCB     = (not used, hit enter)");
  console.Line("OPUS    = SL2OPUS.DAT");
  console.Line("WildCat = SL2WCAT.DAT");
  console.Line("QBBS    = (not used, hit enter)");
  console.Line("GTPower = SL2GTPC.DAT");
  console.Line("FoReM   = (not used, hit enter)");
  c.bbsInfoFile = AskSettingText(console, "Enter filename: ");
  if (c.bbsType != 0) {
    console.Line("Please make sure you customize your respective info file,");
    console.Line("as shown in README.DOC!");
    c.gmon = 0;
  } else {
    c.gmon = IsYes(Ask(console, "Are you running GMon (Y/N)? ")) ? 1 : 0;
  }
  // N in either case says no to external maintenance, Y in either case yes to a network.
  c.externalMaintenance = IsNo(Ask(console, "Run maintenance in external BBS event ([Y]/N)? ")) ? 0 : -1;
  console.Line("Are you running SL2 under a network? If so, SL2 uses DOS");
  c.network = IsYes(Ask(console, "SHARE for file/record locking.  Network (Y/[N])? ")) ? -1 : 0;
  c.debug = 0;
  return c;
}

}  // namespace starlane
