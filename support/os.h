// Operating-system services of the support library.
#ifndef TARNWICK_OS_H
#define TARNWICK_OS_H

// Logs the return addresses of the calling chain.
void stackTrace();

#endif
