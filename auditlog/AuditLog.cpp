// Audit log, menu listing and menu transfer.
