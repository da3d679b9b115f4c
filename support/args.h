// Command-line flags: typed flag registration, the parser that applies the settings file and
// then the command line, post-parse callbacks, and the start-up hooks run once at start-up.
#ifndef TARNWICK_ARGS_H
#define TARNWICK_ARGS_H

#include <boost/function.hpp>
#include <map>
#include <string>
#include <vector>

struct LinkData {
  int type = -1;  // 0 bool, 1 string, 2 int, 3 float
  std::string description;
  int* source = 0;  // 0 default, 1 settings file, 2 command line
  std::string str_def;
  int int_def = 0;
  bool bool_def = false;
  float float_def = 0;
  std::string* str_link = 0;
  int* int_link = 0;
  bool* bool_link = 0;
  float* float_link = 0;
};

// Safe to call from static initialisation. Names keep only their letters, lower-cased, so
// "Addr_2_Line" and "addrline" are one flag; registering it again replaces it. The variable keeps its own value until the flags are parsed.
void registerFlag(const std::string& name, bool* link, int* source, bool def, const std::string& description);
void registerFlag(const std::string& name, std::string* link, int* source, const std::string& def,
                  const std::string& description);
void registerFlag(const std::string& name, int* link, int* source, int def, const std::string& description);
void registerFlag(const std::string& name, float* link, int* source, float def, const std::string& description);

void setSettingsFile(const std::string& path);
void setPositionalArgs(int count);

// Runs fn(flag) once all flags have their values.
void addFlagCallback(const boost::function<void(bool*)>& fn, bool* flag);
void addFlagCallback(const boost::function<void(std::string*)>& fn, std::string* flag);
void addFlagCallback(const boost::function<void(int*)>& fn, int* flag);
void addFlagCallback(const boost::function<void(float*)>& fn, float* flag);

std::map<std::string, std::string> getFlagDescriptions();

// What a help text shows of a flag: its name as registered, its description and its default
// as it would be written on the command line.
struct FlagHelp {
  std::string name;
  std::string description;
  std::string default_text;
};
// In the order of the normalised names.
std::vector<FlagHelp> getFlagHelp();

typedef boost::function<void(int*, char***)> StartupHook;
// Hooks run in ascending priority; equal priorities in the order they were added.
void addStartupHook(const StartupHook& hook, int priority);
void runStartupHooks(int* argc, char*** argv);

// Defaults, then the lines of the settings file (if it opens), then the arguments after the
// positional ones; any malformed item is fatal.
void parseFlags(int* argc, char** argv, int positional, const std::string& settings_file);

#endif
