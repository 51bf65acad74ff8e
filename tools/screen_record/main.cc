// screen_record OUT-DIR [NAME]: plays every scenario of SL2 and SLEDIT in the four
// forms and writes the bytes each side got, one file per scenario and form:
// OUT-DIR/<scenario>/<form>.line (the caller's line) and <form>.console (the
// local screen; a remote session is shown there too, as the sysop snoops).
// Two recordings compare with diff -r. The exit status is 1 when a scenario
// did not end as its script has it. With NAME, only the scenarios whose
// names begin with it are played.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "tools/screen_record/stage.h"

namespace {

namespace fs = std::filesystem;
using namespace starlane::recorder;

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: screen_record OUT-DIR [NAME]\n";
    return 2;
  }
  const fs::path out = argv[1];
  std::vector<Scenario> scenarios = GameScenarios();
  for (Scenario& s : EditorScenarios()) scenarios.push_back(std::move(s));

  MakeTemplateGalaxy();
  int files = 0;
  long long bytes = 0;
  int failed = 0;
  int played = 0;
  const std::string only = argc == 3 ? argv[2] : "";
  for (const Scenario& scenario : scenarios) {
    if (std::string_view(scenario.name).substr(0, only.size()) != only) continue;
    ++played;
    const fs::path dir = out / scenario.name;
    fs::create_directories(dir);
    for (const Form& form : AllForms()) {
      const Recording r = Play(scenario, form);
      bool written = WriteBytes(dir / (form.Name() + ".console"), r.console);
      files += 1;
      bytes += static_cast<long long>(r.console.size());
      if (!form.local) {
        written = WriteBytes(dir / (form.Name() + ".line"), r.line) && written;
        files += 1;
        bytes += static_cast<long long>(r.line.size());
      }
      if (!written) {
        std::cerr << "cannot write into " << dir << "\n";
        return 2;
      }
      if (!r.ended) {
        ++failed;
        std::cout << scenario.name << " " << form.Name() << ": " << r.trouble << "\n";
      }
    }
  }
  std::cout << played << " scenarios, " << files << " files, " << bytes << " bytes in " << out.string() << "\n";
  if (failed > 0) std::cout << failed << " plays did not end as their scripts have it\n";
  return failed > 0 ? 1 : 0;
}
