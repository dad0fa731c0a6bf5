// Exceptions build their description once and log it at level 2 before anyone catches them.
#include "zgui/exceptions.h"

#include "zgui/logger.h"

#include <cstdio>

namespace ZGUI {

Exception::Exception(const String& message, const String& name, const String& filename, int line)
    : d_message(message), d_filename(filename), d_name(name), d_line(line) {
    char num[16];
    std::snprintf(num, sizeof(num), "%d", line);
    d_what = name + " in file " + filename + "(" + num + ") : " + message + "\n";
    // Without a logger (tests, early start-up) the description is only kept.
    if (Logger* logger = Logger::getSingletonPtr()) logger->logEvent(d_what, 2);
}

Exception::~Exception() noexcept {}

const char* Exception::what() const noexcept { return d_what.c_str(); }

}  // namespace ZGUI
