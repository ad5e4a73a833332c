#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzzer's input as a file, for readers that take a path: written anew
// for each input into one temporary folder per process, under the name given
// (whose suffix chooses the reader).
QString writeFuzzInput(const uint8_t *data, size_t size, const QString &fileName);
