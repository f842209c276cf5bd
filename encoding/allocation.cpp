/*
 * Passes allocations to calloc and malloc, counting each in shared state so one chosen call
 * returns null instead.
 */
#include "allocation.h"

#include <cstdlib>

namespace {

long failingCall = 0; // 0: never fail
long calls = 0;

bool shouldFail()
{
    ++calls;
    return failingCall != 0 && calls == failingCall;
}

} // namespace

namespace allocation {

void* zeroed(std::size_t count, std::size_t size)
{
    return shouldFail() ? nullptr : std::calloc(count, size);
}

void* raw(std::size_t size)
{
    return shouldFail() ? nullptr : std::malloc(size);
}

void failAt(long n)
{
    failingCall = n;
    // Numbering restarts here: after failAt(2) the second request fails, the third goes through.
    calls = 0;
}

long count()
{
    return calls;
}

} // namespace allocation
