\ The entry of the control-structure fixture.
boot-entry boot
