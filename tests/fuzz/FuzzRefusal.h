// Malformed input is fatal by design: a failed check or a fatal error ends the program. Under the
// fuzzer such an end is the input being refused, not a finding, so both throw Refused instead and
// every target catches it around one input. Anything else that goes wrong (a sanitizer report, a
// signal, a leak, a timeout) is a finding.
#pragma once

struct Refused {};

// Call once from LLVMFuzzerInitialize, before anything logs.
void InstallRefusal();
