#pragma once

// Everything a layer's ScriptExports.cpp needs: the state, conversions,
// registration and callback converters.
#include "binding/ByteString.h"
#include "binding/LuaException.h"
#include "binding/LuaRef.h"
#include "binding/LuaState.h"
#include "binding/Registration.h"
#include "binding/ScriptDelegate.h"
#include "binding/Stack.h"
