#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace util {

// Shared libraries opened at run time, by file name and major version, and kept for the rest of the process:
// a program that links them maps them (and all they need) at every start, though most runs never use them.
class RuntimeLibraries
{
public:
    // False when one of them cannot be opened; `error()` says which and why.
    bool load(std::initializer_list<std::pair<const char *, int>> names)
    {
        for (const auto &[name, major] : names) {
            auto library = std::make_unique<QLibrary>(QLatin1String(name), major);
            if (!library->load()) {
                m_error = library->errorString();
                return false;
            }
            m_libraries.push_back(std::move(library));
        }
        return true;
    }
    // The symbol from the first of them that has it, or null.
    QFunctionPointer resolve(const char *symbol) const
    {
        for (const auto &library : m_libraries) {
            if (QFunctionPointer function = library->resolve(symbol))
                return function;
        }
        return nullptr;
    }
    const QString &error() const { return m_error; }

private:
    std::vector<std::unique_ptr<QLibrary>> m_libraries;
    QString m_error;
};

} // namespace util
