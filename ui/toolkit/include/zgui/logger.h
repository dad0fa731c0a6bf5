// The abstract log the toolkit writes through; the game UI framework supplies the concrete one.
#pragma once

#include "zgui/singleton.h"
#include "zgui/string.h"

namespace ZGUI {

typedef uint32_t LoggingLevel;

class Logger : public Singleton<Logger> {
public:
    Logger() : d_level(2) {}
    virtual ~Logger() {}

    virtual void logEvent(const String& message, LoggingLevel level) = 0;
    virtual void setLogFilename(const String& filename, bool append) = 0;

    LoggingLevel getLoggingLevel() const { return d_level; }
    void setLoggingLevel(LoggingLevel level) { d_level = level; }

protected:
    LoggingLevel d_level;
};

}  // namespace ZGUI
