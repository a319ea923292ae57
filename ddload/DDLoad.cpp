// Store transaction loading and data exchange.
