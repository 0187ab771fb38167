\ The smallest useful image: the boot code ends the engine with status 42.
: boot  42 HALT ;
boot-entry boot
throw-entry boot
