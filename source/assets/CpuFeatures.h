// The processor features that fast paths of the game library choose by, each tested once per run.
// Code for a feature is compiled only where the processor family has it (x86-64 here); these say
// whether the processor running the game has it too.
#ifndef TARNWICK_CPUFEATURES_H
#define TARNWICK_CPUFEATURES_H

// SSSE3 (byte shuffles on 16 bytes); false off x86-64.
bool CpuHasSsse3();

#endif
