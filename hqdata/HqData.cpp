// Headquarters tables, store connections and the store-day aggregation.
