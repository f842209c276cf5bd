#include "allocation.h"

#include <atomic>
#include <cstdlib>

namespace {

// Atomic, since the command line encodes on several threads.
std::atomic<long> failingCall{0}; // 0: never fail
std::atomic<long> calls{0};

bool shouldFail()
{
    const long call = ++calls;
    return failingCall != 0 && call == failingCall;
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
    calls = 0;
}

long count()
{
    return calls;
}

} // namespace allocation
