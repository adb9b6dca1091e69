/*
 * One process-wide table, created on first use with empty functions.
 */
#include "LWExchangeServices.h"

LWExchangeServices& LWExchangeServices::shared()
{
    static LWExchangeServices services;
    return services;
}
