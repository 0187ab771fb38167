\ ENVIRONMENT? answers from a word list of its own.

internal
4 hashed-wordlist environment-wordlist
public
build-current environment-wordlist
: /counted-string 255 ;
: /hold 130 ;
: /pad 256 ;
: address-unit-bits 8 ;
: floored false ;
: max-char 255 ;
: max-n $7fffffff ;
: max-u -1 ;
: max-d -1 $7fffffff ;
: max-ud -1 -1 ;
: return-stack-cells image-return-stack-size image-cell 4 / ;
: stack-cells image-data-stack-size image-cell 4 / ;
: core true ;
: core-ext true ;
: exception true ;
: exception-ext true ;
: facility true ;
: facility-ext true ;
: file true ;
: file-ext true ;
: search-order true ;
: search-order-ext true ;
: tools true ;
: tools-ext true ;
build-current forth-wordlist

: environment? ( c-addr u -- false | i*x true )
  environment-wordlist search-wordlist if execute true else false then ;
