// TesterGUI: the hidden overlay for testers.
//
// The facade creates it on its child object "TesterGUI" after a remote-configuration load
// whose "TESTER_GUI_ON" is exactly "TRUE". The overlay itself (its unlock gesture and
// buttons) is not built yet.
//
// Main thread only.
#pragma once

#include "platform/engine/behaviour.h"

class TesterGUI : public engine::Behaviour {};
