/*
 * Defines the process's instance number, zero until it is set.
 */
#include "app/AppGlobals.h"

unsigned int g_InstanceNumber = 0;
