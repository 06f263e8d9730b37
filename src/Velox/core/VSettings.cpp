/*
 * Defines the one shared settings record, which starts with its member defaults.
 */
#include "Velox/core/VSettings.h"

#include "Velox/core/VInitOrder.h"

CVSettings g_settings VELOX_INIT_ORDER(kInitSettings);
