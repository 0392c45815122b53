#pragma once

// Symbols of the trading core library that its users may call. The library is built
// with hidden visibility; only what carries this mark is exported.
#define VUKA_CORE_API __attribute__((visibility("default")))
