#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace model {

// An optional part kept on the heap: one pointer in the record while absent, a deep copy when the record is
// copied. Reads like std::optional, for the parts few records have (a poll, a call log, a sticker ...), so a
// history of many plain messages does not carry their room in every message.
template <typename T> class Boxed
{
public:
    Boxed() = default;
    Boxed(std::nullopt_t) { }
    Boxed(const T &value)
        : m_value(std::make_unique<T>(value))
    { }
    Boxed(T &&value)
        : m_value(std::make_unique<T>(std::move(value)))
    { }
    Boxed(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_unique<T>(*value);
    }
    Boxed(std::optional<T> &&value)
    {
        if (value)
            m_value = std::make_unique<T>(std::move(*value));
    }
    Boxed(const Boxed &other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    { }
    Boxed(Boxed &&) noexcept = default;
    ~Boxed() = default;

    Boxed &operator=(const Boxed &other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Boxed &operator=(Boxed &&) noexcept = default;
    Boxed &operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }
    Boxed &operator=(const T &value) { return *this = Boxed(value); }
    Boxed &operator=(T &&value) { return *this = Boxed(std::move(value)); }
    Boxed &operator=(const std::optional<T> &value) { return *this = Boxed(value); }
    Boxed &operator=(std::optional<T> &&value) { return *this = Boxed(std::move(value)); }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return bool(m_value); }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return m_value.get(); }
    const T *operator->() const { return m_value.get(); }
    T &value()
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    const T &value() const
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U> T value_or(U &&fallback) const
    {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { m_value.reset(); }
    template <typename... Args> T &emplace(Args &&...args)
    {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    // A copy for the places that take a plain optional (requests, the sealed inner text).
    operator std::optional<T>() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const Boxed &a, const Boxed &b)
    {
        if (!a.m_value || !b.m_value)
            return !a.m_value && !b.m_value;
        return *a.m_value == *b.m_value;
    }
    friend bool operator==(const Boxed &a, std::nullopt_t) { return !a.m_value; }

private:
    std::unique_ptr<T> m_value;
};

} // namespace model
