// The framework's own settings nodes: how the services facade starts (servicesFacade),
// which class stands for each identifying service interface (servicesFacade/servicesConfig),
// the failure policy switch (diagnostics) and the remote-configuration handler's key.
//
// Threads: main thread, like the configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/config/config_node.h"
#include "framework/core/config/services_config.h"
#include "framework/core/config/services_facade_config_node.h"
#include "framework/core/config/diagnostics_config.h"
#include "framework/core/config/plugins_remote_handler_config.h"
