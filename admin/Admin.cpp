// Menu and permission administration: record writers of the framework tables and their forms.
