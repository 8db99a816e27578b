// fennaway-cli settings [--ini PATH]: the settings file as the editor would
// write it back after reading and repairing it.
#include <iostream>

#include "cli_support.h"
#include "commands.h"
#include "platform/program_path.h"
#include "settings/settings_store.h"

namespace fnw::cli {

namespace {

int runSettings(const Args& args) {
  std::string iniPath = settings::defaultIniPath();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ini" && i + 1 < args.size()) {
      iniPath = args[++i];
    } else {
      std::cerr << "usage: fennaway-cli settings [--ini PATH]\n";
      return kUsage;
    }
  }
  settings::Settings record;
  std::string problem;
  if (!settings::LoadSettings(record, iniPath, platform::currentFolder(), &problem)) {
    StderrSink sink;
    sink.setFile(iniPath);
    sink.report(problem);
  }
  // A fresh document receives the keys in the order and format of a save.
  settings::IniDocument doc("\n");
  std::vector<std::string> rejected;
  settings::storeSettings(record, doc, &rejected);
  std::cout << doc.text();
  for (const auto& key : rejected) std::cerr << "fennaway-cli: " << key << " cannot be written\n";
  return rejected.empty() ? kOk : kFailed;
}

const bool registered = registerCommand({"settings", "[--ini PATH]", &runSettings});

}  // namespace

}  // namespace fnw::cli
