// Command-line flags, the settings file and the start-up hooks.
#include "args.h"

#include <boost/bind/bind.hpp>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/Base.h"
#include "debug.h"
#include "util.h"

using std::string;

namespace {

// The registries are created on first use so that units may register from their static
// initialisation in any order.
std::map<string, LinkData>& flags() {
  static std::map<string, LinkData> registry;
  return registry;
}

std::vector<boost::function<void()>>& flagCallbacks() {
  static std::vector<boost::function<void()>> callbacks;
  return callbacks;
}

std::multimap<int, StartupHook>& startupHooks() {
  static std::multimap<int, StartupHook> hooks;
  return hooks;
}

// Names as registered, for help texts; the registry itself keys by the normalised name.
std::map<string, string>& registeredNames() {
  static std::map<string, string> names;
  return names;
}

string& settingsFile() {
  static string path;
  return path;
}

int& positionalCount() {
  static int count = 0;
  return count;
}

string normalizeFlagName(const string& name) {
  string normal;
  for (char c : name)
    if (isalpha((unsigned char)c)) normal += (char)tolower((unsigned char)c);
  return normal;
}

LinkData& newFlag(const string& name, int type, int* source, const string& description) {
  string normal = normalizeFlagName(name);
  registeredNames()[normal] = name;
  LinkData& ld = flags()[normal];
  ld = LinkData();
  ld.type = type;
  ld.source = source;
  ld.description = description;
  return ld;
}

void applyDefault(LinkData& ld) {
  if (!ld.source) return;
  switch (ld.type) {
    case 0:
      if (!ld.bool_link) return;
      *ld.bool_link = ld.bool_def;
      break;
    case 1:
      if (!ld.str_link) return;
      *ld.str_link = ld.str_def;
      break;
    case 2:
      if (!ld.int_link) return;
      *ld.int_link = ld.int_def;
      break;
    case 3:
      if (!ld.float_link) return;
      *ld.float_link = ld.float_def;
      break;
    default:
      return;
  }
  *ld.source = 0;
}

struct Item {
  string text;
  int source;
};

// A failed condition of an item: fatal while `fail` is set, else the item is only skipped.
#define ITEM_CHECK(cond)    \
  do {                      \
    if (!(cond)) {          \
      if (fail) CHECK(cond); \
      return false;         \
    }                       \
  } while (0)

// Leading digits with an optional sign, as atoi takes them, but a number the type cannot hold is
// refused instead of wrapping.
bool intFromText(const char* text, int* value) {
  errno = 0;
  long v = strtol(text, 0, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = (int)v;
  return true;
}

bool floatFromText(const char* text, float* value) {
  double v = atof(text);
  if (!std::isfinite((float)v)) return false;
  *value = (float)v;
  return true;
}

// Applies the item; false when it is malformed, after failing fatally when `fail` is set.
bool applyItem(const Item& item, bool fail) {
  string text = item.text;
  bool isBoolNo = false;
  if (text.size() > 1 && tolower((unsigned char)text[0]) == 'n' && tolower((unsigned char)text[1]) == 'o') {
    text = text.substr(2);
    isBoolNo = true;
  }
  // eq points at the value, if there is one; the value may itself contain "=".
  size_t split_at = text.find('=');
  string name = text.substr(0, split_at);
  const char* eq = split_at == string::npos ? 0 : text.c_str() + split_at + 1;

  std::map<string, LinkData>::iterator found = flags().find(normalizeFlagName(name));
  if (found == flags().end()) {
    if (!fail) return false;
    LOG("Invalid commandline argument %s\n", text.c_str());
    CHECK(0);
  }
  LinkData& ld = found->second;
  switch (ld.type) {
    case 0:
      ITEM_CHECK(!eq || string(eq) == "true" || string(eq) == "false");
      ITEM_CHECK(!eq || !isBoolNo);
      ITEM_CHECK(ld.bool_link);
      *ld.bool_link = !(isBoolNo || (eq && string(eq) == "false"));
      break;
    case 1:
      ITEM_CHECK(!isBoolNo && eq);
      ITEM_CHECK(ld.str_link);
      *ld.str_link = eq;
      break;
    case 2: {
      ITEM_CHECK(!isBoolNo && eq);
      ITEM_CHECK(ld.int_link);
      int value = 0;
      ITEM_CHECK(intFromText(eq, &value));
      *ld.int_link = value;
      break;
    }
    case 3: {
      ITEM_CHECK(!isBoolNo && eq);
      ITEM_CHECK(ld.float_link);
      float value = 0;
      ITEM_CHECK(floatFromText(eq, &value));
      *ld.float_link = value;
      break;
    }
    default:
      ITEM_CHECK(0);
  }
  if (ld.source) *ld.source = item.source;
  return true;
}

#undef ITEM_CHECK

void parseFlagsHook(int* argc, char*** argv) { parseFlags(argc, *argv, positionalCount(), settingsFile()); }

const bool kParseHookAdded = (addStartupHook(parseFlagsHook, 0), true);

}  // namespace

void registerFlag(const string& name, bool* link, int* source, bool def, const string& description) {
  LinkData& ld = newFlag(name, 0, source, description);
  ld.bool_link = link;
  ld.bool_def = def;
}

void registerFlag(const string& name, string* link, int* source, const string& def, const string& description) {
  LinkData& ld = newFlag(name, 1, source, description);
  ld.str_link = link;
  ld.str_def = def;
}

void registerFlag(const string& name, int* link, int* source, int def, const string& description) {
  LinkData& ld = newFlag(name, 2, source, description);
  ld.int_link = link;
  ld.int_def = def;
}

void registerFlag(const string& name, float* link, int* source, float def, const string& description) {
  LinkData& ld = newFlag(name, 3, source, description);
  ld.float_link = link;
  ld.float_def = def;
}

void setSettingsFile(const string& path) { settingsFile() = path; }

void setPositionalArgs(int count) { positionalCount() = count; }

void addFlagCallback(const boost::function<void(bool*)>& fn, bool* flag) {
  flagCallbacks().push_back(boost::bind(fn, flag));
}

void addFlagCallback(const boost::function<void(string*)>& fn, string* flag) {
  flagCallbacks().push_back(boost::bind(fn, flag));
}

void addFlagCallback(const boost::function<void(int*)>& fn, int* flag) {
  flagCallbacks().push_back(boost::bind(fn, flag));
}

void addFlagCallback(const boost::function<void(float*)>& fn, float* flag) {
  flagCallbacks().push_back(boost::bind(fn, flag));
}

std::map<string, string> getFlagDescriptions() {
  std::map<string, string> descriptions;
  for (const auto& flag : flags()) descriptions[flag.first] = flag.second.description;
  return descriptions;
}

std::vector<FlagHelp> getFlagHelp() {
  std::vector<FlagHelp> help;
  for (const auto& flag : flags()) {
    const LinkData& ld = flag.second;
    string default_text;
    switch (ld.type) {
      case 0:
        default_text = ld.bool_def ? "true" : "false";
        break;
      case 1:
        default_text = ld.str_def;
        break;
      case 2:
        default_text = strprintf("%d", ld.int_def);
        break;
      case 3:
        default_text = strprintf("%g", ld.float_def);
        break;
    }
    help.push_back(FlagHelp{registeredNames()[flag.first], ld.description, default_text});
  }
  return help;
}

void addStartupHook(const StartupHook& hook, int priority) { startupHooks().insert(std::make_pair(priority, hook)); }

void runStartupHooks(int* argc, char*** argv) {
  for (const auto& hook : startupHooks()) hook.second(argc, argv);
}

void parseFlags(int* argc, char** argv, int positional, const string& settings_file) {
  int count = *argc;
  if (positional < *argc) *argc = positional;

  for (auto& flag : flags()) applyDefault(flag.second);

  std::vector<Item> items;
  if (!settings_file.empty()) {
    // A settings file that does not open is simply absent.
    std::ifstream settings(settings_file.c_str());
    string line;
    while (readCleanLine(settings, &line, 0)) items.push_back(Item{line, 1});
  }
  int undashed = 0;
  for (int i = positional + 1; i < count; ++i) {
    if (argv[i][0] == '-' && argv[i][1] == '-')
      items.push_back(Item{argv[i] + 2, 2});
    else if (!undashed)
      undashed = i;
  }

  // Every well-formed item takes effect before a malformed one fails, so that the failure obeys
  // the whole command line (--noreport anywhere on it). An argument without its dashes fails
  // first, then the first malformed item.
  const Item* malformed = 0;
  for (const Item& item : items)
    if (!applyItem(item, false) && !malformed) malformed = &item;
  if (undashed) {
    int i = undashed;
    CHECK(argv[i][0] == '-' && argv[i][1] == '-');
  }
  if (malformed) applyItem(*malformed, true);
  for (const auto& callback : flagCallbacks()) callback();
}
