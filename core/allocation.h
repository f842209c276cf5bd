#ifndef ALLOCATION_H
#define ALLOCATION_H

#include <cstddef>

// Every heap buffer that the encoders make comes through here, so that a test can make
// the n-th allocation fail and check the -1 paths.
namespace allocation {

void* zeroed(std::size_t count, std::size_t size); // calloc
void* raw(std::size_t size);                       // malloc

// Makes the n-th allocation from now on fail (1 for the next one); 0 turns it off.
void failAt(long n);
// Number of allocations made since the last failAt().
long count();

} // namespace allocation

#endif // ALLOCATION_H
