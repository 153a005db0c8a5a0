-- Run on every later update of the state StateName for the object ObjectID.
local action = StateActions and StateActions[StateName]
if action then
    action(ObjectID)
end
