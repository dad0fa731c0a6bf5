// The interface every game logic module implements, and the set object that owns the modules.
#pragma once

#include <cstdint>
#include <iosfwd>

struct SRecordSchema;
class SRecordValues;

// Common base of logic modules.
class ILogicModule {
public:
    virtual ~ILogicModule() = default;
    // False makes the logic world's Init fail (the others are still initialised).
    virtual bool Init() { return true; }
    // Shut-down counterpart of Init.
    virtual void Unit() {}
    // Memory report: text lines into the stream, bytes as the result.
    virtual uint32_t GetMemUsed(std::ostringstream& out) { return 0; }
    // One server record of a category the module registered for; byte 0 is the category. A module
    // that declares its records leaves it alone: the record is decoded by its schema and reaches
    // ProcessRecord, or is refused with one log line.
    virtual void ProcessSvrMsg(const uint8_t* data, uint32_t length);
    // The module's record layouts; null for a module that reads its records itself.
    virtual const SRecordSchema* GetRecordSchema() const { return nullptr; }
    // A record decoded by the module's schema.
    virtual void ProcessRecord(const SRecordValues& values) {}
    // The player leaves the game world (logout, back to the role list, quit).
    virtual void OnExit() {}
    // Never called by the world; kept for the slot order.
    virtual void PaintUpdate(float seconds) {}
};

// A game logic module of the client. Main thread only.
class IClientLogicModule : public ILogicModule {};

// Owner of the module objects that the logic layer builds for the world; destroying it
// destroys the modules.
class IClientLogicModuleSet {
public:
    virtual ~IClientLogicModuleSet() = default;
};
