# Run by gdb_session_test.sh after "target remote"; the script checks the output.
break work
continue
info registers
info registers sr vbr
print n
x/4wx &table
next
next
step
finish
watch total
continue
delete
set var counter = 99
print counter
x/1dw &counter
set $fr5 = 2.5
info float
break spin
continue
delete
# Ctrl-C: gdb interrupts itself while the program loops in spin().
python import os, signal, threading; threading.Timer(1.0, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
continue
bt 1
set var stop_spinning = 1
continue
