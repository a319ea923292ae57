// Registry maintenance: the parameter, system and program tables.
