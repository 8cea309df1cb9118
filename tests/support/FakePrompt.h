#pragma once
// Former home of FakePrompt, still included by bench/company. Window tests include
// tests/support/gui/FakePrompt.h, tests without windows tests/support/MessagePrompt.h.
#include "tests/support/gui/FakePrompt.h"
