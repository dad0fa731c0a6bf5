// A condition a wait asks each round, taken by reference for the length of the call. Handed to a
// std::function, every lambda gets a handler and a manager of its own: the fake game server's
// tests hand their waits hundreds of lambdas, and that was a fifth of their compile unit's code
// under the sanitizers. Only a parameter: it must not outlive the callable it was made from.
#pragma once

#include <memory>
#include <type_traits>

namespace znvtest {

class ConditionRef {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ConditionRef> &&
                                                      std::is_invocable_r_v<bool, F&>>>
    ConditionRef(F&& condition) noexcept
        : m_Object(const_cast<void*>(static_cast<const void*>(std::addressof(condition)))),
          m_Ask(&Ask<std::remove_reference_t<F>>)
    {
    }

    bool operator()() const { return m_Ask(m_Object); }

private:
    template <typename F>
    static bool Ask(void* object)
    {
        return static_cast<bool>((*static_cast<F*>(object))());
    }

    void* m_Object;
    bool (*m_Ask)(void*);
};

}  // namespace znvtest
