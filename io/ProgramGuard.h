#pragma once
// What every program does around its work, so that a fault of its
// surroundings ends in a one-line message and exit status 1, never in a
// crash: an exception that would leave `main` (std::bad_alloc when memory
// runs out, above all) is caught there, and one thrown on a worker thread,
// which would end the process through std::terminate, is carried back to
// the thread that waits for it.
#include <exception>
#include <functional>

// Runs `body`, the program's main, and returns its status. An exception
// escaping it prints "<program>: out of memory" (std::bad_alloc, or a
// thread that could not get its memory) or "<program>: <what>" on standard
// error and gives 1.
int runGuarded(const char* program, const std::function<int()>& body);

// `work` wrapped for a thread of its own: an exception it throws is kept in
// `failure` (which must outlive the thread) instead of ending the process.
// After the join, rethrowKept passes it on to runGuarded.
std::function<void()> keepingExceptions(std::function<void()> work, std::exception_ptr& failure);
void rethrowKept(const std::exception_ptr& failure);
