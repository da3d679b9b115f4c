// String and number utilities: the shared-buffer formatter, tokenizers, the cleaned-line reader,
// an exact text form for floats and a few number helpers.
#ifndef TARNWICK_UTIL_H
#define TARNWICK_UTIL_H

#include <istream>
#include <string>
#include <vector>

// Formats into one process-wide buffer that only grows; for one thread at a time.
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters);
std::vector<std::string> split(const std::string& text, const std::string& delimiters);

// Reads the next line that is non-empty once its "#" comment and surrounding white space are
// gone; the counter (if given) counts every physical line read.
std::istream& readCleanLine(std::istream& stream, std::string* line, int* counter);

std::vector<int> intsFromStrings(const std::vector<std::string>& texts);
std::vector<float> floatsFromStrings(const std::vector<std::string>& texts);

int hexDigitValue(char c);
std::string rawstrFromFloat(float x);
float floatFromRawstr(const std::string& x);
std::string romanNumeral(int rid);
std::string prettyFloat(float x);

float lerp(float a, float b, float t);
int positiveModulo(int a, int b);
bool approxEqual(float a, float b, float e);
std::string stringFromReal(long double x);

#endif
