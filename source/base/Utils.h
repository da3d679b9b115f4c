// Strict conversions from text to values: no blanks, no plus sign, no exponent, no redundant
// leading zeros. The checking forms return whether the text was valid and leave the result
// alone when it was not; the asserting forms stop the program on invalid text.
#ifndef TARNWICK_UTILS_H
#define TARNWICK_UTILS_H

#include <string>

// Exactly "true" or "false".
bool ToBool(const std::string& s, bool* result);
bool ToBool(const std::string& s);

// A character between single quotes, or its code 0 ... 255 in decimal.
bool ToChar(const std::string& s, char* result, bool allow_leading_zeros);
char ToChar(const std::string& s);

// Digits above 9 are letters of either case; a minus sign may lead, but not "-0".
bool ToInt(const std::string& s, int* result, int base, bool allow_leading_zeros);
int ToInt(const std::string& s, int base);
bool ToShort(const std::string& s, short* result, int base, bool allow_leading_zeros);

// Decimal digits with at most one point; "-" may lead unless the value is zero.
bool ToDouble(const std::string& s, double* result);
// Unchecked: the longest prefix that reads as a number, 0 when there is none.
double ToDouble(const std::string& s);
bool ToFloat(const std::string& s, float* result);

// Hexadecimal digits, at most two per byte of a pointer; the empty text is the null pointer.
bool ToPointer(const std::string& s, void** result);
void* ToPointer(const std::string& s);

#endif
