// Shared fixture of the script tests: a "Client" environment whose output is captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_env.h"

namespace znvtest {

struct CapturePrinter : IScriptPrinter {
    std::vector<std::string> pieces;
    void Print(const char* text) override { pieces.push_back(text); }
    std::string All() const
    {
        std::string s;
        for (const std::string& p : pieces)
            s += p;
        return s;
    }
};

struct ClientEnv : ::testing::Test {
    IScriptEnv* env = nullptr;
    CapturePrinter printer;

    void SetUp() override
    {
        env = SCreateScriptEnv("Client", 0);
        ASSERT_NE(env, nullptr);
        env->SetPrinter(&printer);
    }
    void TearDown() override
    {
        if (env) {
            EXPECT_EQ(env->Release(), 0);
        }
    }
    // Reads a global as text ("" when missing).
    std::string Global(const char* name)
    {
        const int top = env->GetTop();
        std::string out;
        if (env->GetByPath(name, 0, nullptr))
            env->GetString(-1, out);
        env->SetTop(top);
        return out;
    }
};

}  // namespace znvtest
