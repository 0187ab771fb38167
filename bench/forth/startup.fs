\ Start-up to BYE: load the system and leave at once.
bye
